/*
 * Compares two snapshots of a task's figures field by field and gathers the bit of each pair that
 * differs.
 */
#include "task/TaskEngineFigures.h"

namespace QzTessary {

uint32_t ChangedEngineFigureMask(const TaskEngineFigures& before, const TaskEngineFigures& after) {
  uint32_t mask = 0;
  // The operands are auto so that 32-bit speeds and 64-bit sizes pass through one test
  // unconverted. If only the two speeds differ, the result is 0x80 | 0x100 = 0x180.
  auto test = [&mask](auto was, auto is, uint32_t bit) {
    if (was != is) mask |= bit;
  };
  test(before.receiveSize, after.receiveSize, 0x8);
  test(before.sendSize, after.sendSize, 0x10);
  test(before.totalReceiveValidSize, after.totalReceiveValidSize, 0x20);
  test(before.totalSendSize, after.totalSendSize, 0x40);
  test(before.downloadSpeed, after.downloadSpeed, 0x80);
  test(before.uploadSpeed, after.uploadSpeed, 0x100);
  test(before.resourceSize, after.resourceSize, 0x200);
  test(before.usingResourceCount, after.usingResourceCount, 0x800);
  test(before.totalResourceCount, after.totalResourceCount, 0x1000);
  test(before.downloadingPeriod, after.downloadingPeriod, 0x2000);
  test(before.remainderPeriod, after.remainderPeriod, 0x4000);
  return mask;
}

}  // namespace QzTessary
