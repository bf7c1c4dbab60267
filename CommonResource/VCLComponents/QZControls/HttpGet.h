// The small front end of the worker pool that the live update uses: fetch a
// URL into an XML document, or download it into a local file.
#pragma once
#include "HttpThreadPool.h"
#include "XmlIntf.h"

// Fetches Url into a text and parses it as an XML document (UTF-8).
// Status 1: a document with nodes; 2: failure (also an empty body or one
// that is not XML); 3: network failure.
// The whole exchange of a document (redirects, head and body) must end
// within TimeLimit (60 s).
class THttpGetXMLTask : public THttpTask {
public:
    using TDoneEvent = TEvent<THttpTask*, uint8_t, IntfPtr<IXMLDocument>>;
    THttpGetXMLTask() { TimeLimit = 60000; }
    bool Execute(THTTPClient& client) override;
    bool Matches(const TCancelRequest& request) const override;

    TDoneEvent OnDone;
    IntfPtr<IXMLDocument> Document;
    uint8_t Status = 0;
    // The largest document accepted.
    int64_t MaxSize = 8 << 20;
};

class THttpGet : public TObject {
public:
    bool GetXML(const std::string& url, const std::string& postText, THttpGetXMLTask::TDoneEvent onDone,
                TObject* owner = nullptr);
    // maxSize: the largest file taken (0: the client's own limit).
    bool GetFile(const std::string& url, const std::string& postText, const std::u16string& localFile,
                 THTTPClient::TProgressEvent onProgress, THttpGetFileTask::TDoneEvent onDone, TObject* owner,
                 int64_t maxSize = 0);
    void CancelOwner(TObject* owner);
    void Cancel(void* code, void* data);
};
