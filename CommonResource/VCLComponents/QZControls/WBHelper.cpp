/*
 * Shows HTML from memory in a read-only text browser: LoadHtmlBody wraps a body into a page, and
 * LoadHtmlText hands it to SetHtml.
 */
#include "WBHelper.h"

#include <QTextBrowser>

TWBHtmlView::TWBHtmlView(vcl::TComponent* owner) : vcl::TWinControl(owner), browser_(new QTextBrowser(this))
{
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setReadOnly(true);
    setFocusProxy(browser_);
}

void TWBHtmlView::SetHtml(const std::u16string& html)
{
    html_ = html;
    std::u16string text = html;
    // Only the copy for the browser loses the byte-order mark; html_ keeps the text as handed
    // over.
    if (!text.empty() && text.front() == u'\xFEFF')
        text.erase(0, 1);
    browser_->setHtml(QString::fromStdU16String(text));
}

void TWBHtmlView::Resize()
{
    vcl::TWinControl::Resize();
    // The browser is a plain child without a layout, so it must be resized by hand.
    browser_->setGeometry(0, 0, ClientWidth(), ClientHeight());
}

std::u16string HtmlPage(const std::u16string& body)
{
    return u"\xFEFF<html>\r\n<head>\r\n"
           u"<meta content=\"text/html; charset=unicode\" http-equiv=\"content-type\"/>\r\n"
           u"<title></title>\r\n</head>\r\n<body style=\"font-size:9pt\">\r\n"
        + body + u"</body>\r\n</html>\r\n";
}

int LoadHtmlBody(TWBHtmlView* view, const std::u16string& body) { return LoadHtmlText(view, HtmlPage(body)); }

int LoadHtmlText(TWBHtmlView* view, const std::u16string& text)
{
    // A form without the view gives -1 instead of a crash.
    if (!view)
        return -1;
    view->SetHtml(text);
    return 0;
}
