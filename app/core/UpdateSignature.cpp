/*
 * Checks and makes Ed25519 signatures with OpenSSL. IsUpdateKey and VerifyUpdateSignature take the
 * key through readPublicKey, UpdateKeyOf and SignUpdate through readPrivateKey, and UpdateKeyOf
 * writes the form that readPublicKey reads. Unique pointers own the OpenSSL objects, and the error
 * queue is cleared after use so that a failure here does not surface in a later OpenSSL call of
 * the same thread.
 */
#include "UpdateSignature.h"

#include "QVMD5.h"
#include "SysUtils.h"
#include "TFileDigest.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>

namespace {

constexpr size_t kSignatureSize = 64;
constexpr size_t kSha256Size = 32;

// unique_ptr does not call its deleter on null, so a failed creation needs no special case.
struct KeyFree {
  void operator()(EVP_PKEY* Key) const { EVP_PKEY_free(Key); }
};
using TKey = std::unique_ptr<EVP_PKEY, KeyFree>;

struct ContextFree {
  void operator()(EVP_MD_CTX* Context) const { EVP_MD_CTX_free(Context); }
};
using TContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

struct BioFree {
  void operator()(BIO* Bio) const { BIO_free(Bio); }
};
using TBio = std::unique_ptr<BIO, BioFree>;

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Base64 comes in groups of four characters, so other lengths fail at once; the 4096 limit also
// keeps the cast to int in range. On false, bytes may already be overwritten.
bool decodeBase64(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0 || text.size() > 4096) return false;
  bytes.assign(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]), bytesOf(text),
                                static_cast<int>(text.size()));
  if (n < 0) return false;
  // The block decoder counts the padding as bytes.
  const size_t padding = text.compare(text.size() - 2, 2, "==") == 0 ? 2 : text.back() == '=' ? 1 : 0;
  // Example: 60 characters ending in one '=' decode to 45 bytes, cut here to 44.
  bytes.resize(static_cast<size_t>(n) - padding);
  return true;
}

std::string encodeBase64(const std::string& bytes) {
  // EVP_EncodeBlock also writes a terminating zero, hence the extra byte: 44 bytes need 61, and
  // the resize leaves 60.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  text.resize(static_cast<size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytesOf(bytes), static_cast<int>(bytes.size()))));
  return text;
}

// The Ed25519 key of its UpdateKey form; null for anything else.
TKey readPublicKey(const std::string& base64) {
  std::string der;
  if (!decodeBase64(base64, der)) return nullptr;
  const unsigned char* p = bytesOf(der);
  TKey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  ERR_clear_error();
  // d2i_PUBKEY moves p past what it has parsed, so the comparison refuses a text with bytes left
  // over after the key.
  if (!key || p != bytesOf(der) + der.size() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// The Ed25519 private key of its PEM form; null for anything else.
TKey readPrivateKey(const std::string& pem) {
  TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  TKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

}  // namespace

bool IsUpdateKey(const std::string& KeyText) { return readPublicKey(KeyText) != nullptr; }

bool VerifyUpdateSignature(const std::string& KeyText, const std::string& Data, const std::string& Signature) {
  const TKey key = readPublicKey(KeyText);
  if (!key || Signature.size() != kSignatureSize) return false;
  const TContext context(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL offers it only as
  // a one-shot call over the whole Data.
  const bool ok = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                  EVP_DigestVerify(context.get(), bytesOf(Signature), Signature.size(), bytesOf(Data),
                                   Data.size()) == 1;
  ERR_clear_error();
  return ok;
}

std::string FileSha256(const std::string& Path) {
  const TFileDigest digest = TFileDigest::Read(Path);
  // A digest that is not Known becomes an empty string, which IsSha256Text refuses.
  return digest.Known ? LowerCase(QVMD5::toHexString(digest.Hash.data(), static_cast<int>(digest.Hash.size())))
                      : std::string();
}

bool IsSha256Text(const std::string& Text) {
  if (Text.size() != 2 * kSha256Size) return false;
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string NewUpdateSigningKey() {
  const TKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  TBio bio(BIO_new(BIO_s_mem()));
  std::string pem;
  if (key && bio && PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* bytes = nullptr;
    // The bytes belong to the BIO, so they are copied before it is freed at the end of the
    // function.
    const long size = BIO_get_mem_data(bio.get(), &bytes);
    if (size > 0) pem.assign(bytes, static_cast<size_t>(size));
  }
  ERR_clear_error();
  return pem;
}

std::string UpdateKeyOf(const std::string& PrivateKeyPem) {
  const TKey key = readPrivateKey(PrivateKeyPem);
  unsigned char* der = nullptr;
  // With der null, i2d_PUBKEY allocates the buffer itself. It is copied into the text before
  // OPENSSL_free, which accepts null when there was no key.
  const int size = key ? i2d_PUBKEY(key.get(), &der) : -1;
  std::string text;
  if (size > 0) text = encodeBase64(std::string(reinterpret_cast<const char*>(der), static_cast<size_t>(size)));
  OPENSSL_free(der);
  ERR_clear_error();
  return text;
}

std::string SignUpdate(const std::string& PrivateKeyPem, const std::string& Data) {
  const TKey key = readPrivateKey(PrivateKeyPem);
  const TContext context(EVP_MD_CTX_new());
  std::string signature(kSignatureSize, '\0');
  // Passes the buffer's capacity in and receives the written length, which must again be 64.
  size_t size = signature.size();
  const bool ok = key && context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                  EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(&signature[0]), &size,
                                 bytesOf(Data), Data.size()) == 1 &&
                  size == kSignatureSize;
  ERR_clear_error();
  return ok ? signature : std::string();
}
