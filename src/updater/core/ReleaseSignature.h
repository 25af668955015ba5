#pragma once

#include <QByteArrayView>
#include <QString>

// Checks the maker's Ed25519 signature of an installation file: its last 64 bytes sign everything
// before them. The public key is 64 hexadecimal digits (the raw 32-byte key); an empty key, as in
// a build made without one, refuses every file. Returns false with the reason in *error.
bool VerifyReleaseSignature(QByteArrayView archive, const QString& publicKeyHex,
                            QString* error = nullptr);
