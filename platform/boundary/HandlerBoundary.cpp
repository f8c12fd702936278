/*
 * Keeps one process-wide exception sink and hands each escaped exception to it, or to a warning
 * line while it is empty.
 */
#include "platform/boundary/HandlerBoundary.h"

#include "platform/Exception.h"

namespace {
ExceptionSink &Sink()
{
    static ExceptionSink sink;
    return sink;
}
} // namespace

void SetExceptionSink(ExceptionSink sink)
{
    Sink() = std::move(sink);
}

void HandleException(const std::exception &e)
{
    if (const ExceptionSink &sink = Sink()) {
        sink(e);
        return;
    }
    WarnHandled(QStringLiteral("Error before the main window"), e);
}

void HandleUnknownException()
{
    // Wrapped so the sink always receives a std::exception.
    HandleException(Exception(QStringLiteral("Unknown exception")));
}
