#include "SSLClient.h"

#include "QZTrace.h"
#include "TlsLink.h"
#include "WinSystem.h"

#include <dlfcn.h>
#include <mutex>

namespace {

// The process-wide binding: the library and its table, filled exactly once.
struct TlsBinding {
    void* library = nullptr;
    int (*create)(void**, int) = nullptr;
    void* table[TLS_ENTRY_COUNT] = {};

    template <class F> F Get(TlsLinkEntry e) const { return reinterpret_cast<F>(table[e]); }
    bool Complete() const
    {
        for (TlsLinkEntry e : {TLS_INITIALISE, TLS_CLIENT_METHOD, TLS_CONTEXT_NEW, TLS_CONTEXT_FREE, TLS_SESSION_NEW,
                               TLS_SESSION_FREE, TLS_SET_SOCKET, TLS_CONNECT, TLS_WRITE, TLS_READ, TLS_SHUTDOWN,
                               TLS_PENDING, TLS_PEEK, TLS_SET_HOST})
            if (!table[e])
                return false;
        return true;
    }
};

TlsBinding& Binding()
{
    static TlsBinding binding;
    static std::once_flag once;
    std::call_once(once, [] {
        // Beside the program first, then the loader's own search.
        std::string besideProgram = (win::ProgramPath().parent_path() / "libTlsLink.so").string();
        void* lib = dlopen(besideProgram.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            lib = dlopen("libTlsLink.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            qztrace::Output("TlsLink not loaded");
            return;
        }
        binding.library = lib;
        binding.create = reinterpret_cast<int (*)(void**, int)>(dlsym(lib, "CreateSSLInterface"));
        if (binding.create)
            binding.create(binding.table, TLS_ENTRY_COUNT);
        if (!binding.Complete())
            for (void*& entry : binding.table)
                entry = nullptr;
    });
    return binding;
}

} // namespace

bool TlsLinkAvailable() { return Binding().Complete(); }

TSSLClient::TSSLClient(int socket) : Socket(socket)
{
    const TlsBinding& b = Binding();
    if (!b.Complete())
        return;
    b.Get<TlsInitialiseFn>(TLS_INITIALISE)();
    Method = b.Get<TlsClientMethodFn>(TLS_CLIENT_METHOD)();
    Context = b.Get<TlsContextNewFn>(TLS_CONTEXT_NEW)(Method);
}

TSSLClient::~TSSLClient()
{
    Shutdown();
    if (Context)
        Binding().Get<TlsContextFreeFn>(TLS_CONTEXT_FREE)(Context);
}

int TSSLClient::Keep(int result)
{
    if (result < 0)
        LastResult = result;
    return result;
}

bool TSSLClient::Connect(const std::string& host)
{
    const TlsBinding& b = Binding();
    if (!Context || Socket < 0)
        return false;
    Session = b.Get<TlsSessionNewFn>(TLS_SESSION_NEW)(Context);
    if (!Session)
        return false;
    if (b.Get<TlsSetSocketFn>(TLS_SET_SOCKET)(Session, Socket) != 1
        || b.Get<TlsSetHostFn>(TLS_SET_HOST)(Session, host.c_str()) != 1)
        return false;
    int result = b.Get<TlsConnectFn>(TLS_CONNECT)(Session);
    LastResult = result;
    if (result <= 0)
        qztrace::Format("TLS connect to %s failed: %s", host.c_str(), LastError().c_str());
    return result > 0;
}

int TSSLClient::Read(void* buffer, int count)
{
    return Session ? Keep(Binding().Get<TlsReadFn>(TLS_READ)(Session, buffer, count)) : -1;
}

int TSSLClient::Write(const void* buffer, int count)
{
    return Session ? Keep(Binding().Get<TlsWriteFn>(TLS_WRITE)(Session, buffer, count)) : -1;
}

int TSSLClient::Peek(void* buffer, int count)
{
    return Session ? Keep(Binding().Get<TlsPeekFn>(TLS_PEEK)(Session, buffer, count)) : -1;
}

int TSSLClient::Pending() { return Session ? Binding().Get<TlsPendingFn>(TLS_PENDING)(Session) : 0; }

void TSSLClient::Shutdown()
{
    if (!Session)
        return;
    const TlsBinding& b = Binding();
    b.Get<TlsShutdownFn>(TLS_SHUTDOWN)(Session);
    b.Get<TlsSessionFreeFn>(TLS_SESSION_FREE)(Session);
    Session = nullptr;
}

std::string TSSLClient::LastError() const
{
    auto lastError = Binding().Get<TlsLastErrorFn>(TLS_LAST_ERROR);
    if (!Session || !lastError)
        return {};
    char text[512];
    lastError(Session, text, sizeof text);
    return text;
}

bool TSSLClient::CertificateRefused() const
{
    // The library names a refused certificate so (TlsLink's own wording).
    return LastError().rfind("certificate verify failed", 0) == 0;
}
