// gatelog-screenshot OUT.png FILE.db3 [--theme N] [--size WxH]: starts the main window as
// the program does, with the event open, and saves a picture of it once it has settled.
// Run it on a display of its own (scripts/screenshot uses Xvfb and a home folder of its own).

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "app/AppIdentity.h"
#include "app/EventFilesDb.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppStartup.h"
#include "common/Format.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: gatelog-screenshot OUT.png FILE.db3 [--theme 0..3] [--size WxH]\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InitNumericLocale();
  SetApplicationIdentity();

  QStringList args = QApplication::arguments().mid(1);
  int style = -1;
  QSize size(1180, 720);
  for (int i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--theme")) {
      style = args[i + 1].toInt();
      args.remove(i, 2);
      --i;
    } else if (args[i] == QLatin1String("--size")) {
      const QStringList wh = args[i + 1].split(QLatin1Char('x'));
      if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
      args.remove(i, 2);
      --i;
    }
  }
  if (args.size() != 2 || style > 3) return Usage();
  const QString out = args[0];

  TStartupEnvironment env = ProcessStartupEnvironment();
  env.args = {};
  TStartedProgram started;
  try {
    started = StartProgram(env);
  } catch (const EGatelogError& e) {
    std::fprintf(stderr, "gatelog-screenshot: %s\n", qPrintable(e.Message()));
    return 1;
  }

  int result = 0;
  {
    TDbEventFiles files;
    TSkiRacerFormOptions options;
    options.splash = false;
    options.commandLineFile = args[1];
    TSkiRacerForm form(files, options);
    if (style >= 0) form.SelectStyle(style, false);
    form.resize(size);
    form.show();
    QTimer::singleShot(1500, &form, [&] {
      QPixmap picture;
      if (QScreen* screen = form.screen()) picture = screen->grabWindow(form.winId());
      if (picture.isNull()) picture = form.grab();
      if (!form.FileIsOpen() || !picture.save(out)) {
        std::fprintf(stderr, "gatelog-screenshot: %s\n",
                     form.FileIsOpen() ? "the picture could not be saved" : "the event did not open");
        result = 1;
      }
      QCoreApplication::exit(result);
    });
    QApplication::exec();
  }
  started.store.reset();
  return result;
}
