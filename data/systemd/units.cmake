# The remote control's units, each written twice from its one source: as the
# plain unit (port 4532, /etc/rastel/ativideo.ini) and as the template (the
# instance is the port and names the settings). ExecStart= names rastelctl
# where it is installed, so the configure writes them for its prefix and the
# install again for the prefix it installs to (cmake --install --prefix).
function(rastel_write_units source folder rastelctl)
  set(RASTELCTL ${rastelctl})
  foreach(unit rastel-remote rastel-remote@)
    if(unit STREQUAL "rastel-remote")
      set(UNIT rastel-remote)
      set(SERVICE_DESCRIPTION "Rastel remote control: the tuner for every Hamlib client")
      set(SOCKET_DESCRIPTION "Rastel remote control socket (Hamlib's rigctld protocol)")
      set(CONFIG /etc/rastel/ativideo.ini)
      set(RUNTIME rastel-remote)
      set(PORT 4532)
    else()
      set(UNIT rastel-remote@%i)
      set(SERVICE_DESCRIPTION "Rastel remote control for card %i")
      set(SOCKET_DESCRIPTION "Rastel remote control socket for card %i")
      set(CONFIG /etc/rastel/%i.ini)
      set(RUNTIME rastel-remote-%i)
      set(PORT %i)
    endif()
    configure_file(${source}/rastel-remote.service.in ${folder}/${unit}.service @ONLY)
    configure_file(${source}/rastel-remote.socket.in ${folder}/${unit}.socket @ONLY)
  endforeach()
endfunction()
