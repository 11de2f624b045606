#pragma once
// What the command manager needs of its owner: the notify window, whose
// thread is the owning thread and to which the processors' channels post.
// Called from any thread (channel posts come from workers); the owner keeps
// the window alive until the processors have stopped.

namespace QzGlobal {

class CNotifyWindow;

class CCommandMgrDriver {
 public:
  virtual CNotifyWindow* GetNotifyWindow() = 0;

 protected:
  ~CCommandMgrDriver() = default;
};

}  // namespace QzGlobal
