#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <string>

// A button drawn from a strip of four state pictures (normal, mouse over, pressed, disabled)
// with its caption centred on top; the window buttons and toolbar buttons of the skinned windows.
class TBitmapButton : public QWidget
{
    Q_OBJECT
    // The caption as the language files set it.
    Q_PROPERTY(QString caption READ CaptionText WRITE SetCaptionText)

public:
    explicit TBitmapButton(QWidget *AParent = nullptr);

    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &AValue);
    int BitmapIndex() const { return FBitmapIndex; }
    void SetBitmapIndex(int AValue);
    bool MenualDisplay() const { return FMenualDisplay; }
    void SetMenualDisplay(bool AValue);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue);
    QColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(const QColor &AValue);
    bool UseBackgroundColor() const { return FUseBackgroundColor; }
    void SetUseBackgroundColor(bool AValue);
    QColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(const QColor &AValue);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &AValue);
    QString CaptionText() const { return QString::fromStdString(FCaption); }
    void SetCaptionText(const QString &AValue) { SetCaption(AValue.toStdString()); }

    // The state picture the next paint shows: 3 disabled, else BitmapIndex under MenualDisplay,
    // else 2 pressed, 1 mouse over, 0 normal.
    int StateIndex() const;

    QSize sizeHint() const override;

signals:
    void OnClick();

protected:
    void changeEvent(QEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void ReloadBitmap();
    QSize StateSize() const;
    void CutBitmaps();
    QImage StatePicture(int AIndex) const;

    bool FIsMouseOver = false;
    bool FBitmapIsChanged = true;
    QImage FBitmap;
    std::array<QImage, 4> FBitmaps;
    int FBitmapIndex = 0;
    bool FMenualDisplay = false;
    bool FTransparent = false;
    QColor FTransparentColor = Qt::black;
    QColor FBackgroundColor = Qt::black;
    bool FUseBackgroundColor = false;
    QImage FInternalBitmap;
    bool FIsMouseDown = false;
    std::string FCaption;
};
