/*
 * Checks a file's bytes against a detached signature and gives the same false for each obstacle,
 * from a missing key to an unreadable file. VerifyInstaller turns the file name into UTF-8,
 * fetches the key from the settings and passes both to VerifyFileSignature. That decodes the
 * signature, loads the key, maps the file and lets OpenSSL compare. Signature and key are parsed
 * before the file is opened, so a bad setting costs no file access.
 */
#include "InstallerSignature.h"

#include "Base64.h"
#include "SysConfigs.h"
#include "WinText.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Tells the two forms apart by the PEM header; text without one is taken as Base64 of DER. Null
// means that it did not parse.
std::unique_ptr<EVP_PKEY, KeyFree> LoadKey(const std::string& text)
{
    if (text.find("-----BEGIN") != std::string::npos) {
        BIO* bio = BIO_new_mem_buf(text.data(), int(text.size()));
        EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        return std::unique_ptr<EVP_PKEY, KeyFree>(key);
    }
    std::string der;
    if (!Base64Decode(text, der) || der.empty())
        return nullptr;
    // d2i_PUBKEY moves the pointer it is given, so it gets one of its own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, long(der.size()));
    return std::unique_ptr<EVP_PKEY, KeyFree>(key);
}

// The file mapped read-only for the life of the object.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        // mmap refuses a length of zero, so an empty regular file counts as opened while data_
        // stays null.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = size_t(st.st_size);
            if (size_ == 0)
                ok_ = true;
            else if (void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0); m != MAP_FAILED)
                data_ = m, ok_ = true;
        }
        // The mapping outlives the descriptor.
        close(fd);
    }
    ~MappedFile()
    {
        if (data_)
            munmap(data_, size_);
    }
    bool Ok() const { return ok_; }
    const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
    size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
};

} // namespace

bool VerifyFileSignature(const std::string& path, const std::string& signatureBase64, const std::string& publicKey)
{
    std::string signature;
    if (publicKey.empty() || !Base64Decode(signatureBase64, signature) || signature.empty())
        return false;
    auto key = LoadKey(publicKey);
    if (!key)
        return false;
    MappedFile file(path);
    if (!file.Ok())
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    int type = EVP_PKEY_get_base_id(key.get());
    // Ed25519 and Ed448 do their own hashing and OpenSSL wants a null digest for them; any other
    // key type gets SHA-256.
    bool oneShot = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, oneShot ? nullptr : EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    const unsigned char* data = file.Size() ? file.Data() : &empty;
    const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
    // Only 1 means a match: 0 is a mismatch and a negative value an error, which a plain truth
    // test would accept.
    return EVP_DigestVerify(ctx.get(), sig, signature.size(), data, file.Size()) == 1;
}

std::string UpdatePublicKey() { return SysConfig.ReadStringA("System", "UpdatePublicKey", ""); }

bool VerifyInstaller(const std::u16string& file, const std::string& signatureBase64)
{
    return VerifyFileSignature(win::ToUtf8(file), signatureBase64, UpdatePublicKey());
}
