/*
 * Runs document fetches and holds the calls that queue them. GetXML and GetFile fill a task and
 * give it to the shared pool, which owns it from then on and deletes it. A worker later calls
 * Execute, which lets THttpTask do the exchange, parses what came and reports through OnDone on
 * the GUI thread.
 */
#include "HttpGet.h"

#include "RKStreams.h"
#include "XmlDocument.h"

bool THttpGetXMLTask::Execute(THTTPClient& client)
{
    Client = &client;
    // OwnsStream makes the task's destructor delete the stream made here; one set by the caller is
    // left alone.
    if (!Stream) {
        Stream = new TMemoryStream;
        OwnsStream = true;
    }
    // The client goes on to serve other tasks, so its limits are put back. Both are set, to bound
    // the body as received and as inflated.
    int64_t savedLimit = client.MaxBodySize, savedInflated = client.MaxInflatedSize;
    client.MaxBodySize = client.MaxInflatedSize = MaxSize;
    bool ok = THttpTask::Execute(client);
    client.MaxBodySize = savedLimit;
    client.MaxInflatedSize = savedInflated;
    Status = StatusAfter(ok);
    if (!OnDone || Cancelled)
        return ok;
    if (Status == 1) {
        auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream);
        std::string text;
        if (memory)
            text.assign(static_cast<const char*>(memory->Memory()), size_t(memory->Size()));
        Document = XMLDocumentFromString(text);
        if (!Document || !Document->HasChildNodes())
            Status = 2;
    }
    // Cancelled is looked at again inside the call, as a cancel may come while the worker waits
    // for the GUI thread.
    TRKThread::Synchronize([this] {
        if (!Cancelled)
            OnDone(this, Status, Document);
    });
    return ok;
}

bool THttpGetXMLTask::Matches(const TCancelRequest& request) const
{
    return THttpTask::Matches(request) || CancelMatches(request, OnDone.AsMethod());
}

bool THttpGet::GetXML(const std::string& url, const std::string& postText, THttpGetXMLTask::TDoneEvent onDone,
                      TObject* owner)
{
    auto* task = new THttpGetXMLTask;
    task->Url = url;
    task->PostData = postText;
    task->OnDone = onDone;
    task->Owner = owner;
    return GetHttpThreadPool().Submit(task, true);
}

bool THttpGet::GetFile(const std::string& url, const std::string& postText, const std::u16string& localFile,
                       THTTPClient::TProgressEvent onProgress, THttpGetFileTask::TDoneEvent onDone, TObject* owner,
                       int64_t maxSize)
{
    auto* task = new THttpGetFileTask;
    task->MaxSize = maxSize;
    task->Url = url;
    task->PostData = postText;
    task->LocalFile = localFile;
    task->OnProgress = onProgress;
    task->OnDone = onDone;
    task->Owner = owner;
    return GetHttpThreadPool().Submit(task, true);
}

void THttpGet::CancelOwner(TObject* owner)
{
    if (owner)
        GetHttpThreadPool().CancelOwner(owner);
}

void THttpGet::Cancel(void* code, void* data)
{
    if (code || data)
        GetHttpThreadPool().CancelTasks(TCancelRequest{code, data});
}
