#pragma once

#include <curl/curl.h>

#include <QString>

// The system's libcurl, loaded when the first transfer starts rather than with the program: it and
// the libraries it brings along (TLS, Kerberos, LDAP, SSH, IDN: some 25 files) are needed only for
// the update check, and loading them at every start cost the wall display 15 ms and 3 MB.
struct CurlFunctions {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_pause) easy_pause = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_setopt) multi_setopt = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// libcurl's functions, loaded and globally initialised on the first call (from any thread). Throws
// KorvelError naming the library when it cannot be loaded.
const CurlFunctions& Curl();

// Loads the library of the given name (as QLibrary takes it) into `into`. Returns an empty string
// when every function was found, else why not.
QString LoadCurlFunctions(const QString& fileName, int majorVersion, CurlFunctions& into);
