// Comparing two pictures a test made, as references are compared: at most 8
// per channel on at most 0.5 % of the pixels (a picture that differs is saved
// beside the test as <name>-actual.png).
#pragma once
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

::testing::AssertionResult picturesMatch(const QImage& image, const QImage& expected, const QString& name);

} // namespace testsupport
