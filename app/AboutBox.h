#pragma once
// The about box: the product's name and version, the maker's details and web page.
#include "drafting/PictureNames.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace ziv {

class IPrompt;

// The maker, its web page and the address shown for it (the same as the logo's).
inline constexpr const char* MakerName = pictos::MakerName; // UTF-8
inline constexpr const char* MakerUrl = pictos::MakerWebAddress;
inline constexpr const char* MakerUrlText = pictos::MakerWebText;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(IPrompt* prompt, const QString& exeDir, QWidget* parent = nullptr);

    void Label1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IPrompt* prompt_;
    QLabel* lbLabel1_;
    QPushButton* pbOk_;
};

} // namespace ziv
