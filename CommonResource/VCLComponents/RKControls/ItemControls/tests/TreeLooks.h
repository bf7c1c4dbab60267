// The tree view with buttons and lines, with buttons alone and no root
// decoration, and with lines alone: three looks side by side.
#pragma once
#include <QImage>

QImage TreeOptionLooks();
