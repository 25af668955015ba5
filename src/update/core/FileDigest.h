#pragma once

#include <QString>

#include "update/core/VexaAppUpdateTypes.h"

// The digest of a file as the manifest writes it: upper-case hexadecimal, most significant first
// for CRC-32 (zlib's), in byte order for MD5 and SHA-1. The file is read in pieces, never held
// whole. Empty for THashType::None and when the file cannot be read.
QString FileDigest(const QString& path, THashType type);

// The manifest's value for the algorithm is compared as it stands, case included; None and an
// empty expected value never match.
bool DigestMatches(const QString& path, THashType type, const QString& expected);
