<?xml version="1.0" encoding="utf-8"?>
<Parameters>
  <Parameter Id="DK_WS">http://ws.oddmark.example</Parameter>
  <Parameter Id="DK_PATH">http://%domain%</Parameter>
  <Parameter Id="DK_RESOURCES">http://%domain%/resources</Parameter>
  <Parameter Id="DK_WB">http://%domain%/book/default.asp</Parameter>
</Parameters>
