/*
 * Loads libcurl at run time and offers its functions as a table of pointers. LoadCurlFunctions
 * opens a library and fills the table by symbol name; Curl does this for the system's library,
 * initialises it, and from then on returns the same table or throws the same stored reason.
 */
#include "platform/http/CurlLibrary.h"

#include <QLibrary>
#include <mutex>

#include "platform/KorvelError.h"

namespace {

#ifdef Q_OS_WIN
const char* const kCurlName = "libcurl";
// -1 makes QLibrary look for the name without a version number.
const int kCurlVersion = -1;
#else
// QLibrary adds the platform's prefix and suffix itself.
const char* const kCurlName = "curl";
const int kCurlVersion = 4;  // libcurl.so.4: the soname since libcurl 7.16
#endif

// Function is deduced from the table's field, so the pointer gets the type that curl.h declares. A
// symbol that is not found is noted and the search goes on, so that one message can name them all.
template <typename Function>
bool Resolve(QLibrary& library, const char* name, Function& into, QStringList& missing) {
  into = reinterpret_cast<Function>(library.resolve(name));
  if (into == nullptr) missing << QString::fromLatin1(name);
  return into != nullptr;
}

}  // namespace

QString LoadCurlFunctions(const QString& fileName, int majorVersion, CurlFunctions& into) {
  // Never unloaded: curl keeps global state for as long as the process runs.
  QLibrary library;
  library.setFileNameAndVersion(fileName, majorVersion);
  if (!library.load()) return library.errorString();
  QStringList missing;
  Resolve(library, "curl_global_init", into.global_init, missing);
  Resolve(library, "curl_easy_init", into.easy_init, missing);
  Resolve(library, "curl_easy_cleanup", into.easy_cleanup, missing);
  Resolve(library, "curl_easy_setopt", into.easy_setopt, missing);
  Resolve(library, "curl_easy_getinfo", into.easy_getinfo, missing);
  Resolve(library, "curl_easy_pause", into.easy_pause, missing);
  Resolve(library, "curl_easy_strerror", into.easy_strerror, missing);
  Resolve(library, "curl_multi_init", into.multi_init, missing);
  Resolve(library, "curl_multi_cleanup", into.multi_cleanup, missing);
  Resolve(library, "curl_multi_setopt", into.multi_setopt, missing);
  Resolve(library, "curl_multi_add_handle", into.multi_add_handle, missing);
  Resolve(library, "curl_multi_remove_handle", into.multi_remove_handle, missing);
  Resolve(library, "curl_multi_socket_action", into.multi_socket_action, missing);
  Resolve(library, "curl_multi_info_read", into.multi_info_read, missing);
  Resolve(library, "curl_slist_append", into.slist_append, missing);
  Resolve(library, "curl_slist_free_all", into.slist_free_all, missing);
  // The table is then partly filled, with null for the names that were not found; it may be used
  // only after an empty result.
  if (!missing.isEmpty())
    return QStringLiteral("%1 lacks %2")
        .arg(library.fileName(), missing.join(QStringLiteral(", ")));
  return {};
}

const CurlFunctions& Curl() {
  static CurlFunctions functions;
  static QString failure;
  static std::once_flag once;
  // Threads that arrive during the first load wait here for its end. The failure is stored and
  // thrown outside, because an exception leaving call_once would make the next call load again.
  std::call_once(once, [] {
    failure = LoadCurlFunctions(QString::fromLatin1(kCurlName), kCurlVersion, functions);
    if (failure.isEmpty() && functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      failure = QStringLiteral("libcurl cannot be initialised");
  });
  if (!failure.isEmpty())
    throw KorvelError(QStringLiteral("HTTP client: libcurl cannot be loaded: %1").arg(failure));
  return functions;
}
