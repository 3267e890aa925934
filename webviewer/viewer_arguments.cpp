/*
 * Turns the viewer's command line into an address and a caption.
 */
#include "viewer_arguments.h"

std::optional<ViewerArguments> ViewerArguments::parse(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2)
        return std::nullopt;
    // value(1) gives an empty caption when only the address was passed.
    return ViewerArguments{arguments.at(0), arguments.value(1)};
}
