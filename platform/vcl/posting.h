// Delivery of posted window messages into the Qt event loop, and the window handles of forms.
// Inside the layer only.
#pragma once

#include "windef.h"

class TForm;

namespace vcl {

// A new handle for a form (GUI thread); messages to it reach its Dispatch.
HWND RegisterForm(TForm* form);
// After this no message reaches the form; ones already queued are dropped.
void UnregisterForm(HWND handle);
// Installs the delivery with SetMessagePoster (once Qt's application exists); messages that
// waited in the fallback queue are delivered.
void InstallMessageDelivery();
// Stops delivery before Qt's application goes; posting then fails.
void RemoveMessageDelivery();

} // namespace vcl
