// Shared pieces of the control tests: the Default skin in the global engine,
// a shown and active test window, and the comparison with the committed
// reference pictures.
#pragma once
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ctltest {

// Points the global engine at the Default skin of the program folder.
void UseDefaultSkin();

// Shows the window at a fixed place and makes it the active one.
void ShowActive(QWidget& window, int w, int h);

// A control a test window's form file places: its class, name and further
// attributes (properties, handlers).
struct Placed {
    const char* className;
    const char* name;
    const char* extra = "";
};

// A form file of a window of class formClass holding the controls, each
// 90 x 40 on a grid of five columns, each with the attributes common too.
QString FormFileOf(const char* formClass, const std::vector<Placed>& placed, const char* common = "");

// Compares with tests/data/<name>.png (at most 8 per channel on at most
// 0.5 % of the pixels); with REEL_WRITE_CONTROL_REFERENCES set the picture
// is written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace ctltest
