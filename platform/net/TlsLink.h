// TlsLink: TLS client sessions over an already connected socket, handed to the
// program as a table of entry points. The program loads the library by name at
// run time and asks CreateSSLInterface to fill its table; it calls only the
// entries listed below.
//
// Every session verifies the server: the certificate chain against the
// system's trust store (OpenSSL's default paths, so SSL_CERT_FILE and
// SSL_CERT_DIR apply) and the certificate against the host name given with
// TLS_SET_HOST, which is also sent as the server name (SNI). A session without
// a host name, or one whose check fails, fails its connect.
#pragma once

enum TlsLinkEntry {
    TLS_INITIALISE = 0,    // void ()
    TLS_CLIENT_METHOD = 3, // void* () -> method
    TLS_CONTEXT_NEW = 6,   // void* (void* method) -> context, null on failure
    TLS_CONTEXT_FREE = 7,  // void (void* context)
    TLS_SESSION_NEW = 8,   // void* (void* context) -> session, null on failure
    TLS_SESSION_FREE = 9,  // void (void* session)
    TLS_SET_SOCKET = 10,   // int (void* session, int socket) -> 1 on success
    TLS_CONNECT = 11,      // int (void* session) -> above 0 on success
    TLS_WRITE = 12,        // int (void* session, const void* buffer, int count) -> bytes or <= 0
    TLS_READ = 13,         // int (void* session, void* buffer, int count) -> bytes or <= 0
    TLS_SHUTDOWN = 14,     // int (void* session)
    TLS_PENDING = 15,      // int (void* session) -> decrypted bytes waiting inside the session
    TLS_PEEK = 16,         // int (void* session, void* buffer, int count) -> bytes or <= 0
    TLS_SET_HOST = 17,     // int (void* session, const char* host) -> 1 on success
    TLS_LAST_ERROR = 18,   // int (void* session, char* buffer, int capacity) -> length of the
                           //   text of the session's last failure (verification or protocol)
    TLS_ENTRY_COUNT = 19
};

using TlsInitialiseFn = void (*)();
using TlsClientMethodFn = void* (*)();
using TlsContextNewFn = void* (*)(void* method);
using TlsContextFreeFn = void (*)(void* context);
using TlsSessionNewFn = void* (*)(void* context);
using TlsSessionFreeFn = void (*)(void* session);
using TlsSetSocketFn = int (*)(void* session, int socket);
using TlsConnectFn = int (*)(void* session);
using TlsWriteFn = int (*)(void* session, const void* buffer, int count);
using TlsReadFn = int (*)(void* session, void* buffer, int count);
using TlsShutdownFn = int (*)(void* session);
using TlsPendingFn = int (*)(void* session);
using TlsPeekFn = int (*)(void* session, void* buffer, int count);
using TlsSetHostFn = int (*)(void* session, const char* host);
using TlsLastErrorFn = int (*)(void* session, char* buffer, int capacity);

extern "C" {
// Fills table[0 .. count-1] (entries the library does not have are null) and
// returns the number of entries it knows, TLS_ENTRY_COUNT.
__attribute__((visibility("default"))) int CreateSSLInterface(void** table, int count);
}
