// The check a downloaded installer passes before it may run: a detached
// signature over the whole file, verified with the publisher's public key
// from the settings. No key, no signature, or one that does not verify means
// the installer is not run.
#pragma once
#include <string>

// publicKey: Base64 of the key's DER form (SubjectPublicKeyInfo), as kept in
// one settings line; PEM text is accepted too. signature: Base64 of the
// detached signature. Ed25519 keys sign the file itself; RSA and EC keys
// sign its SHA-256 digest.
bool VerifyFileSignature(const std::string& path, const std::string& signatureBase64, const std::string& publicKey);

// The publisher's key from the main settings ([System] UpdatePublicKey).
std::string UpdatePublicKey();
// VerifyFileSignature with that key.
bool VerifyInstaller(const std::u16string& file, const std::string& signatureBase64);
