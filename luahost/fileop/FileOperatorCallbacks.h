#pragma once

// The completion objects of a file operator's three engine queries. Each
// calls the script's "Complete" handler with the file operator first:
//   play info   (operator, result, value, text, cookie)
//   index info  (operator, result, cid, gcid, file size, cookie), the hashes
//               as 40 hexadecimal digits ("" without an answer) and the size
//               whole, as a number
//   ranges      (operator, result, cookie); the ranges are then in the
//               operator's range list
//
// Threads: the owning thread (completions run there).

#include "luahost/callback/CLuaCallbackT.h"
#include "task/fileop/ITaskFileOperator.h"

namespace tessary::luahost {

class CTaskFileOperatorQueryPlayInfoCallback : public CLuaCallbackT<ITaskFileOperatorQueryPlayInfoCallback> {
 public:
  CTaskFileOperatorQueryPlayInfoCallback();
  HRESULT OnQueryPlayInfo(ITaskFileOperator* fileOperator, HRESULT result, ULONG value, BSTR text,
                          LONG cookie) override;
};

class CTaskFileOperatorQueryIndexInfoCallback : public CLuaCallbackT<ITaskFileOperatorQueryIndexInfoCallback> {
 public:
  CTaskFileOperatorQueryIndexInfoCallback();
  HRESULT OnQueryIndexInfo(ITaskFileOperator* fileOperator, HRESULT result, const BYTE* cid, const BYTE* gcid,
                           ULONGLONG fileSize, LONG cookie) override;
};

class CTaskFileOperatorGetUnRecvdRangeCallback
    : public CLuaCallbackT<ITaskFileOperatorGetUnRecvdRangeArrayCallback> {
 public:
  CTaskFileOperatorGetUnRecvdRangeCallback();
  HRESULT OnGetUnRecvdRangeArray(ITaskFileOperator* fileOperator, HRESULT result, LONG cookie) override;
};

}  // namespace tessary::luahost
