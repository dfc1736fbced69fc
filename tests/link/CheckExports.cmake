# Fails unless the library's dynamic symbol table defines exactly the 23 interface names.
# Usage: cmake -DLIBRARY=path -DNM=nm -P CheckExports.cmake
set(expected
    CloseTerminal GetConfiguration GetConfigurationNew GetMacAddress GetVersion GetZuvVersion
    Inet_Addr Inet_NtoA SendConfiguration SendConfigurationNew SendPrice SetZuvVersion
    TestZuv4700NewVersion bConnect bDisconnect bInitialize bReceiveBarcode bSendPriceNew
    bSendProdNotFound bSendProdPriceZR40K bShowWindow bTerminate vGetMsgWinReceiveDataZR)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(found)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    # Function symbols only in their plain C form (no C++ decoration).
    if(NOT line MATCHES " T ")
        message(SEND_ERROR "unexpected exported symbol: ${line}")
    endif()
    list(APPEND found ${name})
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "exports differ\n found: ${found}\n expected: ${expected}")
endif()
message(STATUS "23 exports, nothing else")
