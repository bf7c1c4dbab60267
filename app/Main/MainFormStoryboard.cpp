// The main window's storyboard: the titleset tree and one timeline per
// titleset. The timelines join once the timeline window is built in.
#include "MainForm.h"

#include "RKTreeView.h"

int TMainForm::TitlesetCount() const
{
    if (!tvStoryBoard || tvStoryBoard->Tree()->topLevelItemCount() == 0)
        return 0;
    return tvStoryBoard->Tree()->topLevelItem(0)->childCount();
}

double TMainForm::TitlesetLength(int) const
{
    return 0;
}

TimelineDocument* TMainForm::TitlesetDocument(int) const
{
    return nullptr;
}

int TMainForm::AddTitleset()
{
    QTreeWidget* tree = tvStoryBoard->Tree();
    TTreeNode* root = tree->topLevelItem(0);
    TTreeNode* node = tvStoryBoard->AddChild(root, QStringLiteral("Titleset%1").arg(root->childCount() + 1));
    node->setData(0, Qt::UserRole + 1, 1);  // image index
    tree->setCurrentItem(node);
    return root->childCount() - 1;
}

void TMainForm::PlaceProjectClip(int, const ClipInfo&)
{
}

void TMainForm::ResetStoryboardTree()
{
    QTreeWidget* tree = tvStoryBoard->Tree();
    tree->clear();
    TTreeNode* root = tvStoryBoard->AddChild(nullptr, QStringLiteral("DVD-Video"));
    TTreeNode* first = tvStoryBoard->AddChild(root, QStringLiteral("Titleset1"));
    first->setData(0, Qt::UserRole + 1, 1);  // image index
    tree->expandAll();
    tree->setCurrentItem(first);
}

void TMainForm::SelectTitlesetNode(int index)
{
    if (index < 0 || index >= TitlesetCount())
        return;
    tvStoryBoard->Tree()->setCurrentItem(tvStoryBoard->Tree()->topLevelItem(0)->child(index));
}

void TMainForm::BuildMenuThumbnails()
{
}

void TMainForm::DestroyTimelines()
{
}

void TMainForm::ShowCurrentTimeline()
{
}

void TMainForm::FilesDropped(vcl::Message&)
{
}
