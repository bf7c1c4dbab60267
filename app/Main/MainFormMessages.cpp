// The main window's messages and timers, and the texts it takes from the
// current language.
#include "MainForm.h"

#include "Phrasery.h"
#include "Process.h"
#include "RKButton.h"
#include "RKComboBox.h"
#include "RKGaugeBar.h"
#include "RKLabel.h"
#include "RKSkinButton.h"
#include "RKToolBar.h"
#include "SysConfigs.h"
#include "TextRoutines.h"
#include "WinMessages.h"

#include <QAction>
#include <QMenu>

namespace {

// The current language's text of a key; empty when it has none.
QString LangKeyText(const char16_t* key)
{
    const WCHAR* text = MLGetText(reinterpret_cast<const WCHAR*>(key));
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

struct KeyText {
    const char* control;
    const char16_t* key;
};

// Captions of buttons, radio buttons and group boxes.
constexpr KeyText kCaptions[] = {
    {"btnAddtext", u"BTN_AddText_Caption"},
    {"btnEdit", u"BTN_Edit_Caption"},
    {"btnEffect", u"BTN_Effect_Caption"},
    {"btnMenu", u"BTN_Menu_Caption"},
    {"btnPreview", u"BTN_Preview_Caption"},
    {"btnBurn", u"BTN_Burner_Caption"},
    {"btnLoadFile", u"ChildFile_Load"},
    {"btnPreviewslide", u"BTN_PlaySlide_Hint"},
    {"btnClipEdit", u"BTN_ClipEdit_Caption"},
    {"btnAddSShow", u"BTN_AddSlide_Caption"},
    {"btnRmvVidFile", u"BTN_RemoveVid_Caption"},
    {"btnAddall", u"BTN_AASlide_Caption"},
    {"btnClearall", u"BTN_ClearVid_Caption"},
    {"btnFileInfo", u"BTN_VidPerproty_Caption"},
    {"btnAppTrans", u"BTN_ApplyTrans_Caption"},
    {"btnAppallTrans", u"BTN_ApplyAllTrans_Caption"},
    {"btnRandomall", u"BTN_RandomTrans_Caption"},
    {"btnChangeMusic", u"BTN_ChangeMusic_Hint"},
    {"btnclearMusic", u"BTN_ClearMusic_Hint"},
    {"btnAddThumb", u"BTN_AddThumb_Caption"},
    {"btnAddPicture", u"BTN_AddPic_Caption"},
    {"btnDownload", u"Info_DownloadTemp"},
    {"rbDVD", u"RB_DVD_Cpation"},
    {"rbDVDFolder", u"RB_DVDFolder_Cpation"},
    {"rbISO", u"RB_ISO_Cpation"},
    {"btnStart", u"BTN_Start_Caption"},
    {"gbDVDOptions", u"GB_DVDOptions_Caption"},
    {"gbISOOptions", u"GB_ISOOptions_Caption"},
    {"gbDVDFolder", u"GB_DVDFolderOptions_Caption"},
    {"btnDVDOutDir", u"BTN_DVDOutDir_Caption"},
    {"btnISOOutDir", u"BTN_DVDOutDir_Caption"},
    // Labels.
    {"lblSname", u"LBL_SlideName_Caption"},
    {"lblSLength", u"LBL_SlideLength_Caption"},
    {"lblCsource", u"LBL_ClipSource_Caption"},
    {"lblcLength", u"LBL_ClipLength_Caption"},
    {"lblEffectInfo", u"LBL_EffInfo_Caption"},
    {"lblTransLength", u"LBL_TransLen_Caption"},
    {"lblVideoInfo", u"LBL_VidInfo_Caption"},
    {"lblVidSource", u"LBL_FileName_Caption"},
    {"lblDuration", u"LBL_Media_Length"},
    {"lblRes", u"LBL_Reso_Caption"},
    {"lblLeadinfo", u"LBL_LeadInfo_Caption"},
    {"lblAddItemInfo", u"LBL_AddItemInfo_Caption"},
    {"lblCustomMusic", u"LBL_CustomMusic_Caption"},
    {"lblText", u"LBL_Text_Cpation"},
    {"lblContent", u"LBL_TextContent_Cpation"},
    {"lblFont", u"LBL_TextFont_Cpation"},
    {"lblColor", u"LBL_TextColor_Cpation"},
    {"lblSize", u"LBL_TextSize_Cpation"},
    {"lblDVDLabel", u"LBL_DVDLabel_Cpation"},
    {"lblBurnType", u"LBL_Burntype_Cpation"},
    {"lblDriverID", u"LBL_DriverID_Cpation"},
    {"lblBurnengine", u"LBL_Burnengine_Cpation"},
    {"lblISONeedSpace", u"LBL_NeedSpace_Cpation"},
    {"lblDVDNeedSpace", u"LBL_NeedSpace_Cpation"},
    {"lblISOSpareSpace", u"LBL_SpareSpace_Cpation"},
    {"lblDVDSpareSpace", u"LBL_SpareSpace_Cpation"},
    {"lblDirverInfo", u"INF_NotDVDDriver"},
    {"lblDVDFolderInfo", u"INF_IsFullDiskSpace"},
    {"lblISOInfo", u"INF_IsFullDiskSpace"},
    {"lblDVDFolder", u"LBL_DVDFolder_Cpation"},
    {"lblSaveISO", u"LBL_SaveISO_Cpation"},
    {"lblTVStand", u"LBL_TVStand_Cpation"},
    {"lblVidRatio", u"LBL_VidRatio_Cpation"},
    {"lblwarnInfo", u"LBL_WarnInfo_Caption"},
    {"lblClipVideoName", u"LBL_ClipName_Caption"},
    {"lblDVDOutDirKeys", u"INF_ChangeFieldKeys"},
    {"lblISOFileKeys", u"INF_ChangeFieldKeys"},
    {"lblFontColorKeys", u"INF_ChangeFieldKeys"},
};

// Hints.
constexpr KeyText kHints[] = {
    {"beDVDOutDir", u"HINT_ChooseFolder"},
    {"edtISOFileName", u"HINT_ChooseISOFile"},
    {"ceFontColor", u"INF_TextColour"},
    {"btnBold", u"BTN_Bold_Hint"},
    {"btnItalic", u"BTN_Italic_Hint"},
    {"btnUnderline", u"BTN_Underline_Hint"},
    {"btnStrikeout", u"BTN_Strikeout_Hint"},
    {"btnPlayer", u"BTN_Play_Hint"},
    {"btnMusicPlay", u"BTN_Play_Hint"},
    {"btnMenuPlay", u"BTN_Play_Hint"},
    {"btnPause", u"BTN_Pause_Hint"},
    {"btnMenuPause", u"BTN_Pause_Hint"},
    {"btnStop", u"BTN_Stop_Hint"},
    {"btnMusicStop", u"BTN_Stop_Hint"},
    {"btnMenuStop", u"BTN_Stop_Hint"},
    {"btnCapture", u"BTN_Photo_Hint"},
    {"btnOpen", u"BTN_Open_Hint"},
    {"btnFullScreen", u"BTN_FullScreen_Hint"},
    {"btnAddSlide", u"BTN_AddSlide_Hint"},
    {"btnDelSlide", u"BTN_DelSlide_Hint"},
    {"btnPreSlide", u"BTN_PlaySlide_Hint"},
    {"btnClearSlide", u"NClearClip"},
    {"btnRemoveSlide", u"NRemoveClip"},
    {"btnSlideLine", u"BTN_SlideLine_Hint"},
    {"btnEditBtn", u"INF_BtnEditBtn_Hit"},
    {"btnPrevMenuPage", u"BTN_MenuPrev_Hint"},
    {"btnPrev", u"BTN_MenuPrev_Hint"},
    {"btnNextMenuPage", u"BTN_MenuNext_Hint"},
    {"btnNext", u"BTN_MenuNext_Hint"},
    {"btnBack", u"BTN_MenuPlayBack_Hint"},
};

// Menu items.
constexpr KeyText kMenuItems[] = {
    {"miPlayFile", u"btnPlay_Hint"},
    {"miAddFiles", u"BTN_AddSlide_Hint"},
    {"miDelfiles", u"BTN_DelSlide_Hint"},
    {"miLoadFiles", u"ChildFile_Load"},
    {"miLoadProj", u"ChildFile_LoadProj"},
    {"miSaveProj", u"INF_SaveProj"},
    {"miSaveProjAs", u"INF_SaveProjAs"},
    {"miexit", u"ChildFile_Exit"},
    {"miUpdate", u"BTN_CheckUpdate_Hint"},
    {"miPrefer", u"ChildSet_Perfer"},
    {"miOnline", u"ChildHelp_Online"},
    {"miContent", u"ChildHelp_Content"},
    {"miSupport", u"ChildHelp_Support"},
    {"miProducePage", u"ChildHelp_ProducePage"},
    {"miAbout", u"ChildHelp_About"},
    {"miAddtoSlideShow", u"miAddtoSlideShow"},
    {"miAddAlltoSlideShow", u"miAddAlltoSlideShow"},
    {"miRemovePhotoView", u"miRemovePhotoView"},
    {"miClearPhotoView", u"miClearPhotoView"},
    {"miPhotoViewProperty", u"miPhotoViewProperty"},
    {"miApplyTrans", u"miApplyTrans"},
    {"miApplyAllTrans", u"miApplyAllTrans"},
    {"miRandomAllTrans", u"miRandomAllTrans"},
    {"NAddSlideShow", u"NAddSlideShow"},
    {"NRemoveSlideShow", u"NRemoveSlideShow"},
    {"NPlaySideShow", u"NPlaySideShow"},
    {"NRemoveClip", u"NRemoveClip"},
    {"NClearClip", u"NClearClip"},
    {"NEditClip", u"BTN_Edit_Caption"},
};

// A control's caption: the published "Caption" property of buttons, radio
// buttons, group boxes and labels.
void SetControlCaption(TMainForm& form, const KeyText& k)
{
    if (auto* c = form.Control<vcl::TControl>(k.control))
        c->setProperty("Caption", LangKeyText(k.key));
}

void SetControlHint(TMainForm& form, const KeyText& k)
{
    if (auto* c = form.Control<vcl::TControl>(k.control))
        c->SetHint(LangKeyText(k.key));
}

void FillCombo(TRKComboBox* combo, std::initializer_list<const char16_t*> keys)
{
    combo->Clear();
    for (const char16_t* key : keys)
        combo->Items().Add(LangKeyText(key));
}

} // namespace

int TMainForm::TemplateComboIndex(int kind)
{
    if (kind <= 0)
        return 0;
    if (kind == 1)
        return 1;
    if (kind <= 4)
        return 2;
    return 3;
}

void TMainForm::ApplyLanguageTexts()
{
    SavedCaption = QString::fromStdU16String(SysConfig.ReadString(u"System", u"FullName", u""));
    SetCaption(SavedCaption);
    if (lblSlideInfo)
        lblSlideInfo->SetCaption({});
    for (const KeyText& k : kCaptions)
        SetControlCaption(*this, k);
    for (const KeyText& k : kHints)
        SetControlHint(*this, k);
    gbDVDVolume->D5Hint = LangKeyText(u"INF_D5Hint");
    gbDVDVolume->D9Hint = LangKeyText(u"INF_D9Hint");
    gbDVDVolume->OutHint = LangKeyText(u"INF_OutHint");
    for (const KeyText& k : kMenuItems)
        if (QAction* a = MenuItem(QString::fromLatin1(k.control)))
            a->setText(LangKeyText(k.key));
    // The tool bar's three buttons show the File, Options and Help menus.
    const char* toolMenus[] = {"miFile", "miOptions", "miHelp"};
    const char16_t* toolKeys[] = {u"MainMu_Files", u"MainMu_Options", u"MainMu_Help"};
    std::vector<QMenu*> top;
    for (int i = 0; i < 3; ++i)
        if (QMenu* menu = PopupMenu(QString::fromLatin1(toolMenus[i]))) {
            menu->setTitle(QString::fromStdString(PadCaption(LangKeyText(toolKeys[i]).toStdString())));
            top.push_back(menu);
        }
    tbMenu->SetMenu(top);
    FillCombo(cbExplorer, {u"Gb_Collections_Caption", u"GB_Trans_Caption"});
    cbExplorer->SetItemIndex(0);
    const int quality = cbVideoquality->ItemIndex();
    FillCombo(cbVideoquality, {u"GB_Videoquality_Highest", u"GB_Videoquality_Normal", u"GB_Videoquality_Low"});
    cbVideoquality->SetItemIndex(quality < 0 ? 0 : quality);
    ShowQualityNames();
    if (auto* templates = Control<TRKComboBox>("cbTemplates")) {
        FillCombo(templates, {u"CB_Menu_Templates", u"CB_Frame_Templates", u"CB_Button_Templates",
                              u"CB_Text_Templates"});
        templates->SetItemIndex(TemplateComboIndex(MenuTemplateKind()));
    }
    if (lblTimerInfo) {
        const QString caption = lblTimerInfo->Caption();
        lblTimerInfo->SetCaption(caption.section(' ', 0, 0) + ' ' + LangKeyText(u"LBL_Time_Tag"));
        lblTimerInfo->Font().SetColor(vcl::clWhite);
    }
    RefreshUsageGauge();
}

void TMainForm::WndProc(vcl::Message& m)
{
    switch (m.msg) {
    case WM_TIMER:
        TimerTick(UINT_PTR(m.wParam));
        m.result = 0;
        return;
    case mainmsg::kPlaying:
        SetPlayButtons(false);
        return;
    case mainmsg::kPlayFile:
        if (m.wParam)
            PlayAudioFile(reinterpret_cast<const char16_t*>(m.wParam));
        return;
    case mainmsg::kMenuPlayStopped:
        MenuPlayStopped();
        return;
    case mainmsg::kStartJob:
        StartJob();
        return;
    case mainmsg::kShowDiscCheck:
        ShowDiscCheck();
        return;
    case mainmsg::kFreeDiscCheck:
        FreeDiscCheck();
        return;
    case mainmsg::kMenuNavState:
        SetMenuNavState(int(m.wParam));
        return;
    case mainmsg::kProcessShown:
        return;
    case mainmsg::kDisplayChange:
        DisplayChanged();
        break;
    case mainmsg::kDropFiles:
        FilesDropped(m);
        return;
    case mainmsg::kPageComposerNotify:
        DesignerNotify(m);
        return;
    case mainmsg::kPageGlassNotify:
        MenuPreviewNotify(m);
        return;
    case mainmsg::kDiscScribeNotify:
        DiscScribeNotify(m);
        return;
    case mainmsg::kPlayerNotify:
        PlayerNotify(m);
        return;
    default:
        break;
    }
    TSkinForm::WndProc(m);
}

void TMainForm::TimerTick(UINT_PTR id)
{
    switch (id) {
    case maintimer::kStartup:
        ContinueStartup();
        break;
    case maintimer::kTimelineShow:
        KillTimer(Handle(), maintimer::kTimelineShow);
        if (CurrentTitleset == 0)
            ShowCurrentTimeline();
        break;
    case maintimer::kMenuPosition:
        MenuPositionTick();
        break;
    case maintimer::kPlayerPosition:
        PlayerPositionTick();
        break;
    case maintimer::kSpaceLabels:
        RefreshSpaceLabels();
        break;
    case maintimer::kRefit:
        RefitWindow();
        break;
    default:
        break;
    }
}

void TMainForm::ShowDiscCheck()
{
    if (discCheck_)
        return;
    discCheck_ = new TProcessForm(Handle(), LangKeyText(u"Info_CheckDisc"));
    discCheck_->ShowModal();
}

void TMainForm::FreeDiscCheck()
{
    if (TProcessForm* form = discCheck_) {
        discCheck_ = nullptr;
        form->SetModalResult(vcl::mrCancel);
        form->deleteLater();
    }
}
