// Everything platform/vcl offers: the class library's shapes over Qt Widgets.
#pragma once
#include "Application.h"
#include "Classes.h"
#include "Controls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Hints.h"
#include "ImageList.h"
#include "Messages.h"
#include "Modal.h"
#include "ScrollBars.h"
#include "Services.h"
