#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace brelunda {

// The boundary of every event handler, where control returns to the event loop. A failure that no
// step of the handler skipped (see attempt()) ends the handler here with one message to the
// operator, and the program goes on; no exception reaches the event loop, whose frames in the
// widget toolkit are not built to pass one.
void runHandler(void (*call)(void*), void* handler) noexcept;

template <typename Handler> void runHandler(Handler&& handler) noexcept {
    using Stored = std::remove_reference_t<Handler>;
    runHandler([](void* h) { (*static_cast<Stored*>(h))(); },
               const_cast<void*>(static_cast<const void*>(std::addressof(handler))));
}

// A handler taking no arguments, wrapped for QObject::connect and callbacks.
template <typename Handler> auto handler(Handler run) {
    return [run = std::move(run)] { runHandler(run); };
}

} // namespace brelunda
