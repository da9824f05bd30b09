// Posting window messages across threads.
//
// A producer thread (the wave-input capture thread) posts a message to a window; the message is
// delivered later on the GUI thread to that window's Dispatch. The class library installs the
// delivery into its event loop with SetMessagePoster. Without an installed poster the messages
// wait in a process-wide queue that Qt-free code (and its tests) can drain with GetPostedMessage.
#pragma once

#include "windef.h"

#include <functional>

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Returns true when the message was accepted for delivery.
using MessagePoster = std::function<bool(HWND, const TMessage&)>;

// Installs (or with an empty function removes) the delivery used by PostMessage.
void SetMessagePoster(MessagePoster poster);

// Thread-safe. FALSE for a null window or a message the delivery refused.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Takes the oldest message from the fallback queue, waiting up to timeoutMs (0: no wait).
bool GetPostedMessage(HWND& hwnd, TMessage& msg, int timeoutMs);
