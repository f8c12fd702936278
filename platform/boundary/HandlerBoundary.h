#pragma once
// The one exception boundary: every handler (slot, timer, menu action, lambda, model callback,
// page drawing) runs inside RunHandler, so no exception unwinds through Qt code; each one ends
// at the sink the main window installs. QApplication::notify is only the last net.
#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>

// Where escaped exceptions go (the main window's exception event); an empty sink restores the
// warning line.
using ExceptionSink = std::function<void(const std::exception &e)>;
void SetExceptionSink(ExceptionSink sink);

// Hands an exception to the sink; before one is installed, to one warning line (WarnHandled).
void HandleException(const std::exception &e);
void HandleUnknownException();

// Runs a handler; an exception ends the handler there and goes to HandleException.
template <typename Handler>
void RunHandler(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
}

namespace HandlerBoundaryDetail {

// Calls handler with the signal's arguments when it takes them, else with none. A function
// template of its own, so that the branch not taken is never instantiated (a nested lambda's
// discarded branch still is, with clang).
template <typename Handler, typename Receiver, typename... Args>
void Invoke(Handler &handler, Receiver *receiver, Args &...args)
{
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        if constexpr (std::is_invocable_v<Handler, Receiver *, Args &...>)
            std::invoke(handler, receiver, args...);
        else
            std::invoke(handler, receiver);
    } else {
        if constexpr (std::is_invocable_v<Handler &, Args &...>)
            handler(args...);
        else
            handler();
    }
}

} // namespace HandlerBoundaryDetail

// The connect helper: connects signal to handler and runs the handler inside the
// boundary. handler is a member function of receiver or a callable; it takes all of the signal's
// arguments or none.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectHandler(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto &&...args) mutable {
        RunHandler([&] { HandlerBoundaryDetail::Invoke(handler, receiver, args...); });
    });
}
