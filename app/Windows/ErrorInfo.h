// The list of the files or items that failed: a heading, one numbered line
// per failure ("1. name") and an OK button.
#pragma once
#include "SkinForm.h"

#include <QStringList>

class TRKLabel;
class TRKMemo;

class TErrorInfoForm : public TSkinForm {
    Q_OBJECT
public:
    TErrorInfoForm(vcl::TComponent* owner, const QStringList& errors, const QString& heading);

    // The numbered lines the list shows.
    static QStringList NumberedLines(const QStringList& errors);
    QString ListText() const;

    Q_INVOKABLE void btnOKClick(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList errors_;
    TRKLabel* lblErrorInfo_ = nullptr;
    TRKMemo* lbErrorInfo_ = nullptr;
};
