# What kovrelgateway exports, and what it imports from each library: the
# symbol checks of the Linux (check_symbols.cmake) and Windows
# (tests/windows) builds both read these lists.
set(KOVREL_GATEWAY_EXPORTS kovrelgateway_ sci_kovrel_fcompsum sci_kovrel_fdcs sci_kovrel_fscs)
set(KOVREL_GATEWAY_FROM_API_SCILAB
  getNbInputArgument getNbOutputArgument checkInputArgument checkOutputArgument
  getVarAddressFromPosition getVarType isVarComplex getMatrixOfDouble createMatrixOfDouble
  assignOutputVariable printError pvApiCtx)
set(KOVREL_GATEWAY_FROM_CORE sci_gateway com_ MyHeapAlloc)
set(KOVREL_GATEWAY_FROM_OUTPUT_STREAM Scierror)
set(KOVREL_GATEWAY_FROM_KOVREL kovrel_fdcs kovrel_fscs kovrel_fcompsum)
