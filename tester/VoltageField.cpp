/*
 * Builds and updates the tester's read-only battery voltage display. Show turns a hexadecimal
 * reading into tenths and colours it against the program's thresholds. Clear restores lime on
 * black with no text, and SetStale greys a kept value and sets the tooltip. The palette's base
 * colour is the state shared between Show and SetStale: SetStale reads it back to pick the text
 * colour when the value is fresh again.
 */
#include "tester/VoltageField.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "tester/Tenths.h"
#include "ui/WindowStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace ziv {

TVoltageField::TVoltageField(QWidget* parent)
{
    group_ = new QGroupBox(QStringLiteral("Tension batterie"), parent);
    group_->setObjectName(QStringLiteral("gbTensionBat"));
    // Fixed geometry in parent's pixels: the group is placed by hand rather than by a layout.
    group_->setGeometry(8, 8, 201, 97);
    field_ = new QLineEdit(QStringLiteral("0"), group_);
    field_->setObjectName(QStringLiteral("eTensionBat"));
    field_->setReadOnly(true);
    field_->setGeometry(16, 32, 121, 37);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = field_->font();
    vf.setBold(true);
    vf.setPixelSize(24);
    field_->setFont(vf);
    QPalette vp = field_->palette();
    vp.setColor(QPalette::Base, Qt::black);
    vp.setColor(QPalette::Text, clLime);
    field_->setPalette(vp);
    auto* unit = new QLabel(QStringLiteral("V"), group_);
    unit->setObjectName(QStringLiteral("lbUniteTension"));
    unit->setFont(vf);
    unit->setGeometry(144, 32, 33, 37);
}

void TVoltageField::Show(const std::string& value, const TProgramme* programme)
{
    if (value.empty()) {
        Clear();
        return;
    }
    // An empty value is handled above, so a reading always reaches HexToInt as some text.
    const int v = HexToInt(value);
    field_->setText(FormatTenths(v));
    // Low below the lowest of the program's thresholds that are set (K0D to K0F): a higher
    // threshold is one the program switches on, not a battery that runs down.
    int lowest = 0;
    // Thresholds 0x0D to 0x0F are read as hexadecimal and zeros are skipped. For example, "00",
    // "6E", "78" give lowest 0x6E (110), so a reading "6C" (108) shows red.
    if (programme)
        for (int k = 0x0D; k <= 0x0F; ++k)
            if (const int threshold = HexToInt(programme->Parametres[static_cast<size_t>(k)]); threshold > 0)
                lowest = lowest == 0 ? threshold : std::min(lowest, threshold);
    // With no programme or no threshold above zero, lowest stays 0 and no reading of zero or more
    // is low.
    const bool low = v < lowest;
    QPalette vp = field_->palette();
    vp.setColor(QPalette::Base, low ? clRed : clBlack);
    vp.setColor(QPalette::Text, low ? clBlack : clLime);
    field_->setPalette(vp);
}

void TVoltageField::Clear()
{
    field_->setText(QString());
    QPalette vp = field_->palette();
    vp.setColor(QPalette::Base, clBlack);
    vp.setColor(QPalette::Text, clLime);
    field_->setPalette(vp);
}

void TVoltageField::SetStale(bool stale)
{
    // An empty field keeps its colours; only the tooltip follows stale.
    if (!field_->text().isEmpty()) {
        QPalette vp = field_->palette();
        if (stale)
            vp.setColor(QPalette::Text, QColor(150, 150, 150));
        else
            vp.setColor(QPalette::Text, vp.color(QPalette::Base) == clRed ? clBlack : clLime);
        field_->setPalette(vp);
    }
    field_->setToolTip(
        stale ? DicoText("ValeursAnciennes", "Valeurs anciennes : le bloc n'a pas répondu à la dernière demande.")
              : QString());
}

QString TVoltageField::ToolTip() const { return field_->toolTip(); }

} // namespace ziv
