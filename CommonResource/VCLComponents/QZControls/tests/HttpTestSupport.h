// Shared pieces of the web client tests: streams as text, compressed bodies,
// a test authority trusted for the life of the test program, and signing
// as an update publisher does.
#pragma once
#include "Base64.h"
#include "NetTestServer.h"
#include "RKStreams.h"
#include "TestSupport.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <string>

namespace qztest {

// The publisher's public key as settings store it, and a file's signature.
inline std::string PublicKeyOf(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(key, &der);
    std::string out = Base64Encode(std::string(reinterpret_cast<char*>(der), size_t(n)));
    OPENSSL_free(der);
    return out;
}

inline std::string SignWith(EVP_PKEY* key, const std::string& data)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    size_t n = 0;
    auto* in = reinterpret_cast<const unsigned char*>(data.data());
    EVP_DigestSign(ctx, nullptr, &n, in, data.size());
    std::string sig(n, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n, in, data.size());
    EVP_MD_CTX_free(ctx);
    return Base64Encode(sig);
}

inline std::string Text(TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// windowBits 15 zlib, -15 raw deflate.
inline std::string Deflate(const std::string& data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A gzip member with the optional name and comment fields.
inline std::string Gzip(const std::string& data, const std::string& name = {}, const std::string& comment = {})
{
    std::string out = {'\x1f', '\x8b', 8, char((name.empty() ? 0 : 8) | (comment.empty() ? 0 : 16)), 0, 0, 0, 0, 0, 3};
    if (!name.empty())
        out += name + '\0';
    if (!comment.empty())
        out += comment + '\0';
    out += Deflate(data, -15);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    for (uLong v : {crc, uLong(data.size())})
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// One authority and server contexts for the whole test program; clients
// trust it through SSL_CERT_FILE.
struct Tls {
    nettest::TestCa ca;
    testsupport::TempDir dir;
    SSL_CTX* loopback; // 127.0.0.1
    SSL_CTX* otherName; // a certificate for another host only
    std::unique_ptr<nettest::TrustOnly> trust;

    Tls()
    {
        ca.WriteCertFile(dir / "ca.pem");
        loopback = ca.NewServerContext({}, {"127.0.0.1"});
        otherName = ca.NewServerContext({"reel.test"}, {});
        trust = std::make_unique<nettest::TrustOnly>(dir / "ca.pem");
    }
    ~Tls()
    {
        SSL_CTX_free(loopback);
        SSL_CTX_free(otherName);
    }
    static Tls& Get()
    {
        static Tls tls;
        return tls;
    }
};

} // namespace qztest
