#pragma once

// The unit in which the update dialogs show byte counts; Auto picks one by size.
enum class TVexaAppUpdateFileSizeUnit { Auto, Bytes, KiloBytes, MegaBytes, GigaBytes };

// Which digest from the manifest a downloaded installation file must match.
enum class THashType { None, CRC32, MD5, SHA1 };
