#pragma once
#include <QWidget>

class MicLevelBars;
class MicTestStepModel;
class QLabel;

// The microphone test: a title, the request to speak, the bars of the last 36 levels (newest on
// the right) and a status row. The test runs while the view is shown.
class MicTestStepView final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `model`.
    explicit MicTestStepView(MicTestStepModel *model, QWidget *parent = nullptr);
    ~MicTestStepView() override;

    MicTestStepModel *model() const { return m_model; }
    QString statusText() const;
    MicLevelBars *levelBars() const { return m_bars; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshStatus();

    MicTestStepModel *m_model;
    MicLevelBars *m_bars = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusLabel = nullptr;
};
