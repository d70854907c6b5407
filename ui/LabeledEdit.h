#pragma once
// An edit with a caption label attached, placed on the edit's left. The dictionary
// translation sets the label's caption (never the edit's text) from the edit's name.
#include <QLabel>
#include <QLineEdit>

namespace ziv {

class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    // The label is a sibling of the edit (same parent), so that it can stand outside the
    // edit's own rectangle.
    explicit TLabeledEdit(QWidget* parent)
        : QLineEdit(parent)
        , lbLabel_(new QLabel(parent))
    {
        labelFont_ = lbLabel_->font();
        lbLabel_->setBuddy(this);
    }
    QLabel* EditLabel() const { return lbLabel_; }
    // The label's font at its full size.
    void SetLabelFont(const QFont& font)
    {
        labelFont_ = font;
        lbLabel_->setFont(font);
    }
    // Places the edit and puts its label at its left, vertically centred on it.
    void PlaceWithLabel(int left, int top, int width, int height, int spacing = 4)
    {
        setGeometry(left, top, width, height);
        lbLabel_->adjustSize();
        // A caption too long for the room left of the edit is drawn smaller, never cut.
        const int room = left - spacing - 2;
        QFont f = lbLabel_->font();
        while (lbLabel_->width() > room && f.pixelSize() > 9) {
            f.setPixelSize(f.pixelSize() - 1);
            lbLabel_->setFont(f);
            lbLabel_->adjustSize();
        }
        lbLabel_->move(left - spacing - lbLabel_->width(), top + (height - lbLabel_->height()) / 2);
    }
    void SetLabelText(const QString& text)
    {
        lbLabel_->setFont(labelFont_);
        lbLabel_->setText(text);
        PlaceWithLabel(x(), y(), width(), height());
    }

private:
    QLabel* lbLabel_;
    QFont labelFont_;
};

} // namespace ziv
