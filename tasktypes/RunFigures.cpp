/*
 * Turns the growth of a task's total received size into the figures of the current run and stores
 * them in the status detail. The caller must have put the new total in the main record already and
 * passes the old one in.
 */
#include "tasktypes/RunFigures.h"

#include "platform/time/TimeFunctions.h"
#include "task/CTask.h"
#include "task/detail/CTaskStatusDetail.h"
#include "task/speed/CSpeedElement.h"
#include "tasktypes/StatusDetailMasks.h"

namespace QzTessary {

RunFigures UpdateRunFigures(CTask& task, CTaskStatusDetail& detail, CSpeedElement& meter, bool running,
                            uint64_t oldTotalReceive, uint32_t answerTick, uint32_t& detailMask) {
  const uint64_t total = task.GetMainData().TotalReceiveSize;
  const uint64_t r0 = detail.ReceiveSize();
  RunFigures figures;
  // A total that did not grow adds nothing, which also keeps the unsigned subtraction from
  // wrapping: with r0 at 500, 1000 to 1300 gives 800, while 1300 to 1000 leaves 500.
  figures.receiveSize = total > oldTotalReceive ? r0 + (total - oldTotalReceive) : r0;
  if (running) {
    // Until the first byte the run's clock starts at the last answer: the
    // first bytes took the time since then, not none.
    if (figures.receiveSize == 0) meter.SetBase(0, answerTick);
    meter.AddSample(figures.receiveSize, answerTick);
    figures.speed = meter.GetSpeed();
  } else {
    meter.Reset(figures.receiveSize, answerTick);
  }
  if (detail.SetDownloadSpeed(figures.speed)) {
    detailMask |= kDetailDownloadSpeed;
    task.SetDownloadStartTick(figures.speed != 0 ? ::GetTickCount() : 0);
  }
  if (detail.SetReceiveSize(figures.receiveSize, false)) detailMask |= kDetailReceiveSize;
  if (detail.SetDownloadingPeriod(TaskElapsedSeconds(task))) detailMask |= kDetailDownloadingPeriod;
  return figures;
}

}  // namespace QzTessary
