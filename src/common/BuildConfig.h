#pragma once

#include <QString>

// What this build is, fixed when it is configured: the program version (major.minor.release.build)
// and where the update check looks. They live in one small object that each program links, so a
// build of another version relinks rather than rebuilds.
QString BuildVersion();
QString BuildUpdateFileUrl();
QString BuildUpdatePageUrl();
// The release signer's Ed25519 public key as 64 hexadecimal digits; empty when the build has none.
QString BuildUpdatePublicKey();
