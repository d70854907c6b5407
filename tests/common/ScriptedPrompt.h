#pragma once
// A prompt that records every box and answers from a script: questions take the next
// answer (No when none is left), file dialogs give FileName, input boxes their default.
#include "ui/Prompt.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace ziv::test {

struct ShownBox {
    QString Title;
    QString Text;
    BoxStyle Style;
};

class ScriptedPrompt : public IPrompt {
public:
    BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) override
    {
        Boxes.push_back({title, text, style});
        if (style != BoxStyle::Question)
            return BoxAnswer::Ok;
        if (Answers.empty())
            return BoxAnswer::No;
        const BoxAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return FileName; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return FileName; }
    QString InputText(const QString&, const QString&, const QString& def, bool* ok) override
    {
        if (ok)
            *ok = true;
        return def;
    }
    void OpenUrl(const QString& url) override { Urls << url; }

    std::vector<ShownBox> Boxes;
    std::deque<BoxAnswer> Answers;
    QString FileName;
    QStringList Urls;
};

} // namespace ziv::test
