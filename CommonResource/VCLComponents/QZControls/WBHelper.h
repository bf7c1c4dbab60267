// The what's-new view of the update window and the routines that load HTML
// into it from memory. The view shows the update server's notes as rich
// text only: no script, no link is followed, nothing is fetched.
#pragma once
#include "Controls.h"

#include <string>

class QTextBrowser;

class TWBHtmlView : public vcl::TWinControl {
    Q_OBJECT
public:
    explicit TWBHtmlView(vcl::TComponent* owner = nullptr);
    QTextBrowser* Browser() const { return browser_; }
    // The document last loaded (UTF-16, as handed over).
    const std::u16string& Html() const { return html_; }
    void SetHtml(const std::u16string& html);

protected:
    void Resize() override;

private:
    QTextBrowser* browser_;
    std::u16string html_;
};

// The page around a body: UTF-16 with its byte-order mark, CR LF lines,
// the body in a 9-point body element.
std::u16string HtmlPage(const std::u16string& body);
int LoadHtmlBody(TWBHtmlView* view, const std::u16string& body);
int LoadHtmlText(TWBHtmlView* view, const std::u16string& text);
