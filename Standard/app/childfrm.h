// The frame around one indicator's view; it adds nothing to the frame it derives from.
#pragma once

#include "../platform/window/frame.h"

class CChildFrame : public CMDIChildWnd {};
