#pragma once
// The racer panel of the timing console's course picture: a skier with the racer's bib on
// the chest, the name and the elapsed time beside it. LargeBib shows the bib bigger (the
// console sets it while the mouse is over the panel).
//
// Dragging stays inside the console's own window, without a nested drag loop: after a left
// press the panel starts a drag once the mouse has moved Threshold pixels, then reports the
// moves and the drop with signals; the console moves the drag image and decides what a drop
// means.

#include <QBitmap>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class TSkiRacer;

// One text box of the panel.
struct TTextRectangle {
  int trFontHeight = 9;  // points
  QString trFontName;    // empty: the panel's font
  bool trFontPitch = false;  // fixed pitch
  QFont::Weight trFontStyle = QFont::Normal;
  QRect trRect;
  QString trText;

  QFont Font(const QFont& base, int pointSize) const;
};

// What a drag carries: the panel's image, where in it the mouse holds it, and the racer.
struct TRacerDragObject {
  QPixmap DragImage;
  QBitmap Mask;
  QPoint HotSpot;
  QPointer<TSkiRacer> Racer;
  int ImageIndex = 0;
};

class TSkiRacer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Bib READ Bib WRITE SetBib)
  Q_PROPERTY(QString RacerName READ RacerName WRITE SetRacerName)
  Q_PROPERTY(QString RacerTime READ RacerTime WRITE SetRacerTime)
  Q_PROPERTY(bool LargeBib READ LargeBib WRITE SetLargeBib)
 public:
  // Pixels the mouse moves before a drag starts, unless told otherwise.
  static constexpr int kDefaultThreshold = 5;

  explicit TSkiRacer(QWidget* parent = nullptr);
  // A panel placed at (x, y) of its parent.
  static TSkiRacer* CreatePos(QWidget* parent, int x, int y);

  QString Bib() const { return fBib.trText; }
  void SetBib(const QString& bib);
  QString RacerName() const { return fRacerName.trText; }
  void SetRacerName(const QString& name);
  QString RacerTime() const { return fElapsedTime.trText; }
  void SetRacerTime(const QString& time);
  bool LargeBib() const { return fLargeBib; }
  void SetLargeBib(bool large);
  // The skier picture (a null pixmap: the drawn skier).
  const QPixmap& Picture() const { return fSkiRacerImg; }
  void SetPicture(const QPixmap& picture);

  int Threshold() const { return fThreshold; }
  void SetThreshold(int pixels) { fThreshold = pixels; }
  bool IsDragging() const { return fDragging; }

  // Starts a drag now (immediate) or arms one that starts after threshold pixels of
  // movement from the current mouse position.
  void BeginDrag(bool immediate, int threshold = -1);
  // Ends a drag without a drop.
  void CancelDrag();
  // The drag in progress (nullptr when none).
  const TRacerDragObject* FetchDragObject() const { return fDragging ? &fDragObject : nullptr; }
  // The panel's image and its shape, for the drag image.
  void CaptureDragBitmaps(QPixmap& dragBitmap, QBitmap& maskBitmap) const;

  QSize sizeHint() const override;
  // Paints the skier into rect (the drawn skier, a picture of our own).
  static void PaintSkier(QPainter& p, const QRectF& rect);

 signals:
  void MouseEntered(TSkiRacer* racer);
  void MouseLeft(TSkiRacer* racer);
  // A press and release without a drag.
  void Clicked(TSkiRacer* racer);
  void DragStarted(TSkiRacer* racer);
  void DragMoved(TSkiRacer* racer, const QPoint& globalPos);
  void DragDropped(TSkiRacer* racer, const QPoint& globalPos);
  void DragCancelled(TSkiRacer* racer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Layout();
  void StartDrag();
  void PaintPanel(QPainter& p, bool background) const;

  QPoint fDownPoint;
  bool fArmed = false;
  bool fDragging = false;
  TRacerDragObject fDragObject;
  int fThreshold = kDefaultThreshold;
  QPixmap fSkiRacerImg;
  TTextRectangle fBib;
  TTextRectangle fElapsedTime;
  TTextRectangle fRacerName;
  bool fLargeBib = false;
  QRectF fSkierRect;
  QRectF fBibRect;  // the bib on the skier's chest, in panel coordinates
};
