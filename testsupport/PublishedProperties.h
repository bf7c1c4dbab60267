// Checking a control's published properties as a form file holds them:
// the text each reads back in ("bsNone", "True", "12", "*") and whether a
// form file would hold it (it differs from its default). Header only, for
// the test programs of the class library's controls.
#pragma once
#include "Classes.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

// One published property of a class: the value a form file gives it, and
// its default (null for a property that has none: it is always held).
struct Published {
    const char* name;
    const char* value;
    const char* defaultValue = nullptr;
};

// The values read from a form file hold them, and a property with a
// default is held since it now differs from it; a new object reads each
// default and would not hold it.
inline ::testing::AssertionResult readAsPublished(vcl::TComponent* read, vcl::TComponent* fresh,
                                                  const std::vector<Published>& properties)
{
    for (const Published& p : properties) {
        const QString value = vcl::PublishedPropertyText(read, p.name);
        if (value != QString::fromUtf8(p.value))
            return ::testing::AssertionFailure() << p.name << " reads \"" << value.toStdString() << "\", not \""
                                                 << p.value << "\"";
        if (!p.defaultValue)
            continue;
        if (!vcl::IsPropertyStored(read, p.name))
            return ::testing::AssertionFailure() << p.name << " differs from its default but is not held";
        const QString initial = vcl::PublishedPropertyText(fresh, p.name);
        if (initial != QString::fromUtf8(p.defaultValue))
            return ::testing::AssertionFailure() << p.name << " starts as \"" << initial.toStdString() << "\", not \""
                                                 << p.defaultValue << "\"";
        if (vcl::IsPropertyStored(fresh, p.name))
            return ::testing::AssertionFailure() << p.name << " is held at its default";
    }
    return ::testing::AssertionSuccess();
}

// The attributes of a form file element: Name="value" for each property.
inline QString publishedAttributes(const std::vector<Published>& properties)
{
    QString out;
    for (const Published& p : properties)
        out += QStringLiteral(" %1=\"%2\"").arg(QString::fromLatin1(p.name), QString::fromUtf8(p.value));
    return out;
}

} // namespace testsupport
