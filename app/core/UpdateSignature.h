#pragma once
// The signatures of the online update, for the viewer that checks them and for the
// tool that makes them: Ed25519 keys, the public one written as the UpdateKey setting
// takes it (base64 of its DER SubjectPublicKeyInfo), signatures of 64 bytes, and
// SHA-256 digests of files in 64 lower-case hex digits.
#include <string>

// Whether the text is an Ed25519 public key in the UpdateKey form.
bool IsUpdateKey(const std::string& KeyText);
// Whether Signature is the key's signature of Data.
bool VerifyUpdateSignature(const std::string& KeyText, const std::string& Data, const std::string& Signature);
// The SHA-256 of a regular file, read without following a link; empty when it cannot
// be read.
std::string FileSha256(const std::string& Path);
// Whether the text is a SHA-256 as FileSha256 writes it (hex digits in either case).
bool IsSha256Text(const std::string& Text);

// A new Ed25519 private key in PEM form; empty when none can be made.
std::string NewUpdateSigningKey();
// The public half of a private key in PEM form, as UpdateKey takes it; empty for
// anything but an Ed25519 private key.
std::string UpdateKeyOf(const std::string& PrivateKeyPem);
// The signature of Data with a private key in PEM form; empty on failure.
std::string SignUpdate(const std::string& PrivateKeyPem, const std::string& Data);
