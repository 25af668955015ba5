/*
 * Adds two skip states to a window's _NET_WM_STATE list over Qt's own X11 connection. Names become
 * atoms first, then the present list is read, extended and written back whole. Each reply is
 * waited for, so a call costs several round trips to the server.
 */
#include "platform/ui/TaskBarHint.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// xcb allocates replies with malloc, so they need free, not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The 0 makes the server create an unknown atom, so XCB_ATOM_NONE here means that the request
// failed.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}
}  // namespace

void KeepOutOfTaskBar(QWidget& window) {
  // EWMH: the states a client sets on its window before mapping it. Qt merges its own states
  // (modal, full screen) into what it finds there when it maps the window.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window if there is none yet, so the property can be set before
  // mapping.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t wanted[] = {InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE) return;

  std::vector<xcb_atom_t> atoms;
  const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> current(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  // An absent property comes back with format 0, and the list then starts empty.
  if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
    const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
    // The length is in bytes: 8 bytes give 2 atoms.
    atoms.assign(begin, begin + xcb_get_property_value_length(current.get()) / 4);
  }
  // Repeated calls add no duplicates, and an atom that could not be had is passed over.
  for (const xcb_atom_t atom : wanted)
    if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
      atoms.push_back(atom);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  // xcb buffers requests; without this the change could stay unsent.
  xcb_flush(connection);
}
