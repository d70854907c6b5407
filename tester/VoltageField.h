#pragma once
// The tester's battery voltage: the block's last reading, in large green type on black, red
// when below the lowest threshold of the program shown, grey while it is old; empty when
// there is none, so that no value is shown that the block did not give.
#include <QString>
#include <string>

class QGroupBox;
class QLineEdit;
class QWidget;

namespace ziv {

class TProgramme;

class TVoltageField {
public:
    // Builds the group "gbTensionBat" with its field "eTensionBat" in parent.
    explicit TVoltageField(QWidget* parent);

    // Shows a reading (two hexadecimal digits in tenths of a volt); "" (unread) empties it.
    // programme (may be null) gives the thresholds.
    void Show(const std::string& value, const TProgramme* programme);
    // Empties the field: the value shown is no longer the block's.
    void Clear();
    // The value kept, greyed, until the block answers again or is said lost; the tooltip
    // says why.
    void SetStale(bool stale);
    QString ToolTip() const;

private:
    QGroupBox* group_ = nullptr;
    QLineEdit* field_ = nullptr;
};

} // namespace ziv
