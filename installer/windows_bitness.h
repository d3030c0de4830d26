// Whether the machine counts as 64-bit Windows, asked once when this library loads.
#pragma once

namespace pelmora {
bool Is64BitWindows();
}
