// Reads arbitrary bytes as a settings file. Whatever reads must write, read back and write again
// to the same bytes, and the grid layout readers must cope with any element.
#include <cstdint>
#include <cstdlib>

#include "common/KorvelError.h"
#include "common/TextEncodings.h"
#include "monitor/core/GridLayoutStorage.h"
#include "storage/StorageValues.h"
#include "storage/XmlFileStorage.h"
#include "storage/XmlReader.h"
#include "storage/XmlWriter.h"

namespace {
void readAsLayout(const XmlNode& element) {
  std::vector<TColumn> columns;
  TFont font;
  try {
    GridLayoutStorage::ReadColumns(element, columns);
  } catch (const KorvelError&) {
  }
  GridLayoutStorage::ReadFont(element, font);
  TextToBoolean(element.Text());
  TextToInteger(element.Text());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  XmlDocument document;
  try {
    document = XmlReader::Read(XmlFileStorage::DecodeFileText(bytes));
  } catch (const KorvelError&) {
    return 0;
  }
  const QByteArray written = XmlWriter::Write(document);
  XmlDocument again;
  try {
    again = XmlReader::Read(DecodeWindows1252(written));
  } catch (const KorvelError&) {
    std::abort();  // the program could not read its own file
  }
  if (XmlWriter::Write(again) != written) std::abort();

  readAsLayout(document.Root());
  for (int i = 0; i < document.Root().ChildCount() && i < 16; ++i)
    readAsLayout(document.Root().Child(i));
  return 0;
}
