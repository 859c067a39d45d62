# cmake -DZDB=... -P run_demo.cmake: `zdb --demo` without a terminal runs its scripted session against
# zsim's demo program; what it prints must hold these lines in this order, and it must end with 0.
execute_process(COMMAND ${ZDB} --demo INPUT_FILE /dev/null OUTPUT_VARIABLE printed ERROR_VARIABLE printed
    RESULT_VARIABLE code TIMEOUT 120)
# zdb.exe ends its lines as Windows does.
string(REPLACE "\r\n" "\n" printed "${printed}")
if(NOT code STREQUAL "0")
    message(FATAL_ERROR "zdb --demo ended with ${code}:\n${printed}")
endif()
set(expected
    "Connected to "
    "(zdb) break APP.SHOP:13"
    "(zdb) continue"
    "Breakpoint 1, APP.SHOP.BOOK, line 13\n  13  last_total = net + APP.TAX_ON(net)"
    "(zdb) units"
    "APP.INVOICE                      procedure"
    "APP.SHOP                         package body"
    "(zdb) where"
    "=> #0  APP.SHOP.BOOK, line 13\n   #1  APP.INVOICE, line 11\n   #2  APP.DAY, line 2"
    "(zdb) locals"
    "CUSTOMER VARCHAR2(30) = \"Ada\""
    "QUANTITY KIV_INTEGER = 2"
    "PRICE NUMBER(10, 2) = 19.99"
    "NET NUMBER(12, 2) = 39.98"
    "(zdb) set net = 100\nNET NUMBER(12, 2) = 100"
    "[zsim]   ledger: 0 -> 120"
    "APP.SHOP.BOOK, line 14\n  14  orders_booked = orders_booked + 1"
    "(zdb) print APP.SHOP.last_total\nAPP.SHOP.LAST_TOTAL NUMBER(12, 2) = 120"
    "(zdb) source"
    "B     13          last_total = net + APP.TAX_ON(net)"
    " =>   14          orders_booked = orders_booked + 1"
    "(zdb) delete 1"
    "(zdb) continue"
    "[zsim] invoice for Brian, 4 at 5"
    "[zsim] orders booked: 1"
    "The debuggee's program ended."
    "The debuggee is gone: the connection was closed.")
set(from 0)
foreach(line ${expected})
    string(SUBSTRING "${printed}" ${from} -1 rest)
    string(FIND "${rest}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "zdb --demo printed no \"${line}\" after what came before it:\n${printed}")
    endif()
    string(LENGTH "${line}" length)
    math(EXPR from "${from} + ${at} + ${length}")
endforeach()
